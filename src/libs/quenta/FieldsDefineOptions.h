#pragma once

#include <string>
#include <vector>

#include <QString>

class TIniFile;

// What the option dialog edits in FieldsDefine.ini: the SYSTEM keys of the
// listing fields and every section's definitions. Texts are held as the
// user sees them (Unicode); the file keeps them as CP932.
class FieldsDefineOptions {
public:
    struct Definition {
        QString name;
        QString type; // "TEXT", "CHECK", "COMBO", "RADIO" or any other word
        QString value;
        bool operator==(const Definition& other) const
        {
            return name == other.name && type == other.type && value == other.value;
        }
    };
    using Section = std::vector<Definition>;

    // The SYSTEM keys the dialog shows, in file order (SECTION_NUM aside,
    // which is the number of sections).
    static const std::vector<const char*>& SystemKeys();

    static FieldsDefineOptions Read(const TIniFile& ini);

    // Writes what differs from `before`: changed keys, the counts, and the
    // removal of the definition keys of rows and sections that are gone.
    // Keys it does not know are left as they are. Raises std::runtime_error
    // when the file cannot be written.
    void WriteChanges(TIniFile& ini, const FieldsDefineOptions& before) const;

    bool operator==(const FieldsDefineOptions& other) const
    {
        return system == other.system && sections == other.sections;
    }
    bool operator!=(const FieldsDefineOptions& other) const { return !(*this == other); }

    std::vector<QString> system; // values of SystemKeys(), in that order
    std::vector<Section> sections;
};
