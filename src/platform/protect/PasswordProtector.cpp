/*
 * Seals and opens the stored password with libsodium's secretbox under a per-user key kept in a
 * file. Protect makes the key on first use through loadKey with create set and writes the marker
 * followed by base64 of the nonce, then the MAC and ciphertext; Unprotect strips the marker,
 * decodes, reads the existing key without making one and opens the box. The Key and Fd helpers
 * wipe the key bytes and close descriptors on every path out, throws included. Both calls
 * initialise libsodium before using it.
 */
#include "platform/protect/PasswordProtector.h"

#include <stdexcept>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const ProtectedMarker = "secretbox1:";
constexpr std::size_t KeyBytes = crypto_secretbox_KEYBYTES;

void InitSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptography library cannot be initialised");
}

// Wipes the key from memory when it goes out of scope.
struct Key {
    unsigned char bytes[KeyBytes];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool ReadAll(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, buffer + done, size - done);
        // A read interrupted by a signal is retried; end of file before size bytes, or any other
        // error, gives false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0; // exactly the key, nothing more
}

bool WriteAll(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // An interrupted write is retried; a write of 0 bytes counts as failure so the loop cannot
        // spin.
        ssize_t n = ::write(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ToBase64(const std::vector<unsigned char>& bytes)
{
    // The encoded length counts the terminating NUL that sodium_bin2base64 writes; the resize
    // below trims it, so 48 bytes become a string of 64 base64 characters.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool FromBase64(const std::string& text, std::vector<unsigned char>& bytes)
{
    // Decoded bytes never outnumber the text's characters, so a buffer of text.size() is enough;
    // invalid characters make decoding fail and give false, otherwise the buffer is cut to the
    // decoded length.
    bytes.assign(text.size(), 0);
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
            sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return false;
    bytes.resize(length);
    return true;
}

} // namespace

PasswordProtector::PasswordProtector(std::string keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool PasswordProtector::IsProtected(const AnsiString& stored)
{
    // A value counts as protected when it starts with the marker; what follows is checked only
    // when it is opened.
    return stored.compare(0, std::strlen(ProtectedMarker), ProtectedMarker) == 0;
}

bool PasswordProtector::loadKey(unsigned char* key, bool create) const
{
    if (create) {
        // O_EXCL makes the open fail with EEXIST when the file is already there, so an existing
        // key is never overwritten; O_NOFOLLOW refuses a symbolic link at the path.
        Fd made { ::open(m_keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) };
        if (made.fd >= 0) {
            randombytes_buf(key, KeyBytes);
            const bool written
                = ::fchmod(made.fd, 0600) == 0 && WriteAll(made.fd, key, KeyBytes) && ::fsync(made.fd) == 0;
            if (!written) {
                ::unlink(m_keyFile.c_str());
                throw std::runtime_error("the key file " + m_keyFile + " cannot be written");
            }
            return true;
        }
        // EEXIST falls through to reading the key already there; any other open error raises.
        if (errno != EEXIST)
            throw std::runtime_error(
                "the key file " + m_keyFile + " cannot be made: " + std::strerror(errno));
    }
    // Reached when create is false or the file already existed; a missing or unreadable file, or
    // one of the wrong size, gives false.
    Fd existing { ::open(m_keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) };
    if (existing.fd < 0)
        return false;
    return ReadAll(existing.fd, key, KeyBytes);
}

AnsiString PasswordProtector::Protect(const AnsiString& password) const
{
    InitSodium();
    Key key;
    if (!loadKey(key.bytes, true))
        throw std::runtime_error("the key file " + m_keyFile + " cannot be read");

    // Layout: nonce, then MAC and ciphertext as crypto_secretbox_easy writes them; an 8-byte
    // password gives 24 + 16 + 8 = 48 bytes, 64 base64 characters, 75 with the marker.
    std::vector<unsigned char> sealed(
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = sealed.data();
    // A fresh random nonce per call, so the same password sealed twice gives two different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char*>(password.data()), password.size(), nonce, key.bytes);
    return ProtectedMarker + ToBase64(sealed);
}

AnsiString PasswordProtector::Unprotect(const AnsiString& stored) const
{
    // Values without the marker are returned unchanged without initialising libsodium or touching
    // the key file.
    if (!IsProtected(stored))
        return stored;
    InitSodium();
    std::vector<unsigned char> sealed;
    // Fewer bytes than nonce plus MAC (40) cannot hold a box; exactly 40 holds an empty password.
    if (!FromBase64(stored.substr(std::strlen(ProtectedMarker)), sealed)
        || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return AnsiString();
    Key key;
    // With create false opening never makes a key; a different key is caught by the MAC check
    // below.
    if (!loadKey(key.bytes, false))
        return AnsiString();

    // cipherBytes counts the MAC and the ciphertext; the plain text is what remains after the MAC.
    const std::size_t cipherBytes = sealed.size() - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(cipherBytes - crypto_secretbox_MACBYTES);
    // Fails when the MAC does not match, as with another key or changed text, and then gives an
    // empty text.
    if (crypto_secretbox_open_easy(
            plain.data(), sealed.data() + crypto_secretbox_NONCEBYTES, cipherBytes, sealed.data(), key.bytes)
        != 0)
        return AnsiString();
    AnsiString password(plain.begin(), plain.end());
    // The plain buffer is wiped; the returned AnsiString holds its own copy.
    sodium_memzero(plain.data(), plain.size());
    return password;
}
