#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/Dispatch.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"
#include "platform/sheet/SheetOfficeImpl.h"

// Base of the spreadsheet's automation objects: each holds the office it
// lives in and answers members by case-insensitive name.
class SheetObject : public Dispatch, public std::enable_shared_from_this<SheetObject> {
public:
    explicit SheetObject(std::shared_ptr<SheetOffice> office)
        : m_office(std::move(office))
    {
    }

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

    // The office the object lives in.
    const std::shared_ptr<SheetOffice>& office() const { return m_office; }

protected:
    // Each object answers what it knows; the rest raises "unknown name".
    virtual bool tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result);
    virtual bool tryPut(const std::string& name, const std::vector<Variant>& args, const Variant& value);
    virtual bool tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result);

    SheetOffice::Impl& uno() { return m_office->impl(); }

    static void requireArgs(const std::string& name, const std::vector<Variant>& args, std::size_t count);
    [[noreturn]] static void fail(const QString& message, HRESULT code = HResult::Exception);

private:
    std::shared_ptr<SheetOffice> m_office;
};
