/*
 * Holds one responder pointer without owning it; installers keep the returned one to put it back.
 */
#include "platform/forms/Responder.h"

namespace dz::forms {
namespace {
Responder* gResponder = nullptr;
}

Responder* responder() { return gResponder; }

Responder* installResponder(Responder* r) {
    Responder* before = gResponder;
    gResponder = r;
    return before;
}

} // namespace dz::forms
