// The classes of our stand-in for the Bridgemate interface component: the
// link object the table console creates, the results and rounds it hands
// out, and a collection of results. Behind them the session store.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <string>

namespace dz::outside::bridgemate {

inline constexpr const char* kLibraryName = "QelBridgeMateInterface";
inline constexpr const char* kLinkProgId = "QelBridgeMateInterface.BridgeMateLink";
inline constexpr const char* kLinkClsid = "{9D1D6E1F-BED0-47C4-9B9A-558A229C193E}";
inline constexpr const char* kTypeLibId = "{AC775628-7233-4C8E-94A4-B0B7941A5E05}";
inline constexpr const char* kLinkIid = "{3B4C9B35-86DB-417F-807B-2337697B17F1}";
inline constexpr const char* kResultIid = "{4C6C6554-E1AA-40C8-9C31-9BE3682F0D9F}";
inline constexpr const char* kRoundIid = "{C7FF0884-5453-4711-B0F9-54BA6738EBF8}";

// Makes the next `count` calls of a member (by name, without regard to
// case; "*" for every member) fail with the description given, for tests of
// the callers; an empty member name disarms them all. Shared by every link
// object of the library (callers reach it through the member FailNextCalls).
void FailNextCalls(const std::string& member, int count, const std::string& description);

dz::com::ServerModule& serverModule();
dz::com::DispatchRef createBridgeMateLink();

} // namespace dz::outside::bridgemate
