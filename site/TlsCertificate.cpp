/*
 * Makes a self-signed server certificate in memory with OpenSSL when constructed, then gives out
 * the certificate, its private key, its PEM text and the base64 SHA-256 of its public key. The
 * constructor works through key generation, the certificate fields, the extensions and the
 * signature in order, and check throws runtime_error at the first failing step. The object owns
 * the certificate and key and cannot be copied, so the raw pointers it hands out stay valid only
 * while it lives.
 */
#include "site/TlsCertificate.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("TLS certificate: ") + what);
}

std::string base64(const unsigned char* data, int length)
{
    // Worked case: 32 digest bytes give 4 * 11 = 44 characters plus 1 for the terminating NUL that
    // EVP_EncodeBlock writes; the resize then drops it.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, length);
    out.resize(n);
    return out;
}

void addExtension(X509* cert, int nid, const std::string& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject, matching the self-signed name set below.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    // X509_add_ext stores its own copy, so the extension made here is freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

TlsCertificate::TlsCertificate(const std::vector<std::string>& hostNames)
{
    check(!hostNames.empty(), "no host name");
    m_key = EVP_EC_gen("P-256");
    check(m_key != nullptr, "key generation");

    m_certificate = X509_new();
    check(m_certificate != nullptr, "allocation");
    // Value 2 means X.509 version 3, the version that carries extensions.
    X509_set_version(m_certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
    // Valid from one hour before now to 30 days after.
    X509_gmtime_adj(X509_getm_notAfter(m_certificate), 60L * 60 * 24 * 30);
    X509_set_pubkey(m_certificate, m_key);
    X509_NAME* name = X509_get_subject_name(m_certificate);
    // The common name is the first host name; every host goes into the subject alternative names,
    // so {"a", "b"} gives "DNS:a,DNS:b".
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char*>(hostNames.front().c_str()), -1, -1, 0);
    X509_set_issuer_name(m_certificate, name);
    std::string san;
    for (const std::string& host : hostNames)
        san += (san.empty() ? "DNS:" : ",DNS:") + host;
    addExtension(m_certificate, NID_subject_alt_name, san);
    addExtension(m_certificate, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(m_certificate, NID_ext_key_usage, "serverAuth");
    check(X509_sign(m_certificate, m_key, EVP_sha256()) > 0, "signing");

    unsigned char* der = nullptr;
    // i2d_PUBKEY gives the DER SubjectPublicKeyInfo, and its SHA-256 is what spkiHash holds.
    int length = i2d_PUBKEY(m_key, &der);
    check(length > 0, "public key encoding");
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der, length, digest);
    OPENSSL_free(der);
    m_spkiHash = base64(digest, SHA256_DIGEST_LENGTH);
}

TlsCertificate::~TlsCertificate()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::string TlsCertificate::certificatePem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // PEM_write_bio_X509 writes into a memory BIO, whose bytes are copied out before unique_ptr
    // frees it.
    PEM_write_bio_X509(bio.get(), m_certificate);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, length);
}
