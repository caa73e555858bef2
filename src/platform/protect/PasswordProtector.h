#pragma once

#include <string>

#include "platform/vcl/AnsiString.h"

// Protects the stored site password for the current user: the password is
// sealed with a secret key of the user's own (libsodium secretbox, an
// authenticated cipher) and written as text with a marker in front, so a
// stored value tells whether it is protected.
//
// The key is 32 random bytes in a file that only its owner may read or
// write (mode 0600); it is made the first time a password is protected.
// Losing the key file loses the stored password, not the account: the user
// types it again in the account dialog.
class PasswordProtector {
public:
    explicit PasswordProtector(std::string keyFile);

    const std::string& KeyFile() const { return m_keyFile; }

    // The protected text of password. Raises std::runtime_error (naming
    // the key file, never the password) when the key cannot be made or read.
    AnsiString Protect(const AnsiString& password) const;

    // The password of a stored value. A value that is not in protected form
    // (the not-set marker, an empty value, a password stored in plain text)
    // is returned as it is; a protected value that cannot be opened (no key,
    // another key, changed text) gives an empty text.
    AnsiString Unprotect(const AnsiString& stored) const;

    // True when the stored value carries the protected form's marker.
    static bool IsProtected(const AnsiString& stored);

private:
    // Reads the key; makes it first when create is true and there is none.
    // False when there is no usable key.
    bool loadKey(unsigned char* key, bool create) const;

    std::string m_keyFile;
};
