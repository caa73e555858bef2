#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"
#include "platform/sheet/SheetOffice.h"
#include "platform/sheet/Uno.h"
#include "platform/sheet/UnoCallRunner.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

// The UNO side of SheetOffice: the connection and the time-limited calls.
struct SheetOffice::Impl {
    Options options;
    pid_t pid = -1;
    std::string pipeName;
    std::string profileDir;
    std::string tempDir; // the office's TMPDIR, inside its profile
    std::string profileUrl;
    std::atomic<bool> ended { false };
    // The process's wait status once reaped (-1 before, or when not known).
    int waitStatus = -1;
    // A call ran past its time limit: the office is hung or stopped.
    std::atomic<bool> unanswered { false };
    // The lock on the profile (flock), shared with the office process so
    // that the profile counts as held while the office lives; -1 when let go.
    int profileLock = -1;
    // The connection to the office: disposed when we let go, so that an
    // office told to end is not kept waiting for our side of the pipe.
    css::uno::Reference<css::lang::XComponent> bridge;
    css::uno::Reference<css::uno::XComponentContext> remote;
    css::uno::Reference<css::frame::XDesktop2> desktop;
    UnoCallRunner runner;

    ~Impl() { releaseProfile(); }

    // Runs f (which must hold everything it uses by value: after its time
    // limit it runs on alone) and maps what goes wrong to automation
    // errors: the office gone → 0x800706BA, an object gone → 0x80010108,
    // other office errors → 0x80020009 with the office's text. A call not
    // answered within its limit fails with 0x8001011F (a save with
    // 0x8000000A: it may still finish), and from then on the office counts
    // as not answering: every later call fails at once with 0x800706BA.
    // A document call (open, save, close, quit) has the long limit; a short
    // call goes first, so that an office that answers nothing is given up
    // after the ordinary limit.
    template <typename F> Variant call(F f, bool document = false)
    {
        return run(std::move(f), document ? CallKind::Document : CallKind::Ordinary);
    }
    // A document call that saves a file.
    template <typename F> Variant saveCall(F f) { return run(std::move(f), CallKind::Save); }

    // False once the process has exited; reaps it and lets the profile go.
    bool processAlive();
    // One short call, also to an office given up before: it counts as
    // answering again when it answers now. Fails like any call otherwise.
    void recheck();
    // True when a document open in the office has changes not saved (or
    // may have: one open read-only).
    bool unsavedWork();
    // Lets go of the connection (the office goes on).
    void disconnect();
    // Waits up to limit for the process to end by itself.
    bool waitForExit(std::chrono::milliseconds limit);
    // Fails with 0x800706BA when the office has ended or does not answer.
    void requireRunning();
    [[noreturn]] void raise(const css::uno::Exception& e, bool disposed);
    void releaseProfile();

private:
    enum class CallKind {
        Ordinary,
        Document,
        Save,
    };

    template <typename F> Variant run(F f, CallKind kind)
    {
        requireRunning();
        if (kind != CallKind::Ordinary)
            probe();
        auto result = std::make_shared<Variant>();
        bool finished = false;
        try {
            finished = runner.run([result, f]() mutable { *result = f(); },
                kind == CallKind::Ordinary ? options.callLimit : options.documentLimit);
        } catch (const css::lang::DisposedException& e) {
            raise(e, true);
        } catch (const css::uno::Exception& e) {
            raise(e, false);
        }
        if (!finished)
            raiseUnanswered(kind == CallKind::Save);
        return *result;
    }

    // One short call: fails like any call when the office does not answer it.
    void probe();
    [[noreturn]] void raiseUnanswered(bool save);
};

// Conversions at the UNO boundary.
namespace Uno {
rtl::OUString toOUString(const QString& text);
QString toQString(const rtl::OUString& text);
// The file URL of a local path (made absolute).
rtl::OUString fileUrl(const QString& path);
} // namespace Uno
