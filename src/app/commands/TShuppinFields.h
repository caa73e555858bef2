#pragma once

#include <memory>
#include <vector>

#include "app/commands/fl.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class IECtrl;
class TIniFile;
class TSendKeyKio;

// The listing-field definitions of FieldsDefine.ini, kept for the whole
// run, and the writing of them into the site's listing form.
//
// The file names the form elements of title and description, which two
// definitions are the start and buy-it-now prices, how many bank-account
// and other-payment rows the definitions fill and how many the page shows
// at first, and one definition (element name, kind, value) per item of
// its sections SECTION1 ... SECTION<SECTION_NUM>.
class TShuppinFields {
public:
    // Kinds of a definition, by its type word (compared exactly).
    enum Kind {
        KindText = 0, // "TEXT": the value is put into the element
        KindCheck = 1, // "CHECK": "ON" checks, "OFF" unchecks
        KindCombo = 2, // "COMBO": 0-based option index, decimal
        KindRadio = 3, // "RADIO": 0-based index among the elements of the name
        KindOther = 4, // anything else: counted, never written
    };

    explicit TShuppinFields(IECtrl* browser);
    ~TShuppinFields();
    TShuppinFields(const TShuppinFields&) = delete;
    TShuppinFields& operator=(const TShuppinFields&) = delete;

    // Reads FieldsDefine.ini from the per-user data folder; 0, or -1 after
    // its own message box. A reload reads everything again from the start.
    int LoadDefinition();

    // Name of definition n; an error box and "" when n is out of range.
    AnsiString GetFieldName(int n);

    // Writes the definitions, the sales mode and the closing slot into the
    // listing form (mode 0) or relisting form (mode 1); the index of the
    // form filled, or -1 after its message.
    int SetFields(int mode);
    // Every COMBO and RADIO value must be an index (a decimal number); -1
    // after the message naming the first that is not. Checked before
    // anything on the page changes.
    int CheckIndexValues() const;

    static int KindOfTypeWord(const AnsiString& word);

    IECtrl* Browser;
    std::unique_ptr<TIniFile> IniFile; // exists only while a load runs
    std::vector<fl> Definitions;
    HWND BrowserWnd = 0;
    TSendKeyKio* SendKey = nullptr;
    int DefinitionsAllocated = 0;
    int Count = 0;
    std::vector<int> SectionCounts;
    int SectionCountsAllocated = 0;
    int StartPriceIndex = -1;
    int BuyPriceIndex = -1;
    AnsiString DescriptionName;
    AnsiString TitleName;
    int PriceColumn = -1;
    int DateDownPresses = 0;
    int HourIndex = 0;
    AnsiString IniPath;
    int BankNameNum = 0;
    int SonotaKessaiNum = 0;
    int BankDefaultNum = 0;
    int KessaiDefaultNum = 0;

private:
    int loadFrom(TIniFile& ini);
    bool readCheckedInteger(TIniFile& ini, const char* key, int& into);
    bool readCheckedText(TIniFile& ini, const char* key, AnsiString& into);
    void readDefinitions(TIniFile& ini, const int pricePositions[4]);
    int findListingForm();
    void writeDefinition(int form, const fl& definition);
};
