#pragma once

// The script the browser server keeps in an isolated world of every page
// (the world "kiotu": same document, its own globals, which the page's own
// script cannot see or replace). It gives the legacy object model's
// semantics on top of the page's DOM and tells the server when the page
// starts a navigation.
namespace PageScript {

extern const char* const WorldName; // "kiotu"
extern const char* const NavigateBinding; // called by the page side when a navigation starts
extern const char* const Source; // installs globalThis.__k in the world (idempotent)
// callFunctionOn bodies: (name, kind, value, ...args) on `this`, or on the
// document for DocumentCall.
extern const char* const ObjectCall;
extern const char* const DocumentCall;
// The same on the document's legacy "all" collection.
extern const char* const AllCall;

} // namespace PageScript
