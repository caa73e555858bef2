/*
 * Converts between UTF-8 or QString and CP932 bytes with iconv, replacing whatever cannot be
 * converted instead of failing. It also offers byte-level helpers that step over two-byte
 * characters. Each helper uses isLeadByte to take a lead byte and the byte after it as one
 * character, so a trail byte is never matched, cut or case-folded on its own.
 */
#include "platform/vcl/Cp932.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <iconv.h>

namespace {

// One iconv descriptor per conversion, closed on every way out.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        // iconv_open gives (iconv_t)-1 for an unsupported pair; throwing here means the destructor
        // never runs on that descriptor.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(m_cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // Converts in; an unconvertible or broken sequence becomes `replacement`
    // and conversion goes on after the offending input byte.
    std::string convert(const std::string& in, const std::string& replacement)
    {
        std::string out;
        out.reserve(in.size() * 2);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            // iconv advances src and dst, so whatever it converted before stopping is appended in
            // every case.
            size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc == static_cast<size_t>(-1)) {
                // E2BIG only means the 1024-byte buffer is full: the loop drains it and goes on.
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL: skip one input unit.
                out += replacement;
                // For UTF-8 input the skip is the length of the sequence; for CP932 input it is
                // one byte, so the second byte of a broken pair is converted anew.
                size_t skip = unitSize(src, srcLeft);
                src += skip;
                srcLeft -= skip;
                // Resets the descriptor's conversion state before going on.
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

    void setUnit(bool utf8Input) { m_utf8Input = utf8Input; }

private:
    size_t unitSize(const char* p, size_t left) const
    {
        if (!m_utf8Input)
            return 1;
        auto c = static_cast<unsigned char>(*p);
        // Length from the UTF-8 lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
        // stray continuation byte counts 1, and the length never exceeds the bytes left.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        return n > left ? left : n;
    }

    iconv_t m_cd;
    bool m_utf8Input = false;
};

} // namespace

namespace Cp932 {

AnsiString fromUtf8(const std::string& utf8)
{
    IconvHandle cd("CP932", "UTF-8");
    cd.setUnit(true);
    return cd.convert(utf8, "?");
}

std::string toUtf8(const AnsiString& bytes)
{
    IconvHandle cd("UTF-8", "CP932");
    return cd.convert(bytes, "\xE3\x83\xBB"); // U+30FB for a byte CP932 does not define
}

AnsiString fromUnicode(const QString& text)
{
    return fromUtf8(text.toStdString());
}

QString toUnicode(const AnsiString& bytes)
{
    return QString::fromStdString(toUtf8(bytes));
}

bool isLeadByte(unsigned char byte)
{
    // The CP932 lead-byte ranges.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

AnsiString leftBytes(const AnsiString& text, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte in the last position counts as width 1. Example: "A" followed by a two-byte
        // character, with maxBytes 2: i becomes 1, then 1 + 2 > 2 stops the loop, giving "A" and
        // not half a character.
        std::size_t width = isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return text.substr(0, i);
}

bool sameIgnoringCase(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        // Both bytes of a two-byte character must match exactly; only ASCII A to Z are folded to
        // lower case.
        if (isLeadByte(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
            continue;
        }
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

std::size_t findChar(const AnsiString& text, char c, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
        if (isLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return AnsiString::npos;
}

std::size_t findLastOf(const AnsiString& text, const char* chars)
{
    std::size_t found = AnsiString::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // strchr also finds the terminating NUL, so a NUL byte in text is excluded explicitly.
        if (std::strchr(chars, text[i]) && text[i] != '\0')
            found = i;
        else if (isLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return found;
}

std::size_t findText(const AnsiString& text, const AnsiString& part)
{
    // An empty part is found at 0.
    if (part.empty())
        return 0;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (text.compare(i, part.size(), part) == 0)
            return i;
        // Matches are tried only where a character starts.
        if (isLeadByte(static_cast<unsigned char>(text[i])))
            ++i;
    }
    return AnsiString::npos;
}

} // namespace Cp932
