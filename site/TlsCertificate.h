#pragma once

#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A self-signed certificate made in memory for the practice site's TLS
// listener. The browser is told to accept exactly this certificate by the
// hash of its public key (spkiHash), never all certificates.
class TlsCertificate {
public:
    explicit TlsCertificate(const std::vector<std::string>& hostNames);
    ~TlsCertificate();
    TlsCertificate(const TlsCertificate&) = delete;
    TlsCertificate& operator=(const TlsCertificate&) = delete;

    X509* certificate() const { return m_certificate; }
    EVP_PKEY* privateKey() const { return m_key; }
    // base64(SHA-256(SubjectPublicKeyInfo)), the form
    // --ignore-certificate-errors-spki-list takes.
    const std::string& spkiHash() const { return m_spkiHash; }
    std::string certificatePem() const;

private:
    X509* m_certificate = nullptr;
    EVP_PKEY* m_key = nullptr;
    std::string m_spkiHash;
};
