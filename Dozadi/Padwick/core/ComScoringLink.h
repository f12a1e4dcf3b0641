// The console's link to the Bridgemate interface component: its link object
// created by class identity and reached through the component's interface,
// with each operation's automation values turned into the console's types.
#pragma once

#include "Padwick/core/ScoringLink.h"
#include "platform/com/Unknown.h"

#include <memory>

namespace padwick {

extern const dz::com::Guid CLSID_BridgeMateLink;
extern const dz::com::Guid IID_BridgeMateLink;
extern const dz::com::Guid IID_BridgeMateResult;
extern const dz::com::Guid IID_BridgeMateRound;

// A new link object; null when the component is not installed or answers no
// link interface.
std::shared_ptr<IScoringLink> CreateBridgeMateLink();

} // namespace padwick
