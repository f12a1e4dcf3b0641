// The dial-up component: the phone book's entries, the dialling locations,
// dialling and hanging up, with status events.
//
// This machine reaches the Internet through its own network: the dialer it
// makes has no phone-book entry and no dialling location, so a window that
// offers connections shows only its own "LAN" and "Don't Dial". Tests put a
// scripted dialer in its place with setDialerFactory().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dz::outside {

class Dialer {
public:
    virtual ~Dialer() = default;

    // Raised with each status text while dialling.
    std::function<void(const std::string& status)> StatusChange;
    // Raised once per dialling location by ListLocations.
    std::function<void(const std::string& locationName, std::int32_t locationId, bool isSelected)> NoteLocation;

    // The phone book's entries in elements 1 to the last; element 0 is not an
    // entry.
    virtual std::vector<std::string> EntryNames() { return {std::string()}; }
    // The entry that is dialled and whose user name is read.
    virtual std::string Entry() const { return entry_; }
    virtual void setEntry(const std::string& name) { entry_ = name; }
    // The chosen entry's user name.
    virtual std::string UserName() { return std::string(); }
    // The location dialled from.
    virtual std::int32_t CurrentLocation() const { return location_; }
    virtual void setCurrentLocation(std::int32_t id) { location_ = id; }
    // Raises NoteLocation for each dialling location before it returns.
    virtual void ListLocations() {}
    // Returns once connected; raises dz::com::Error when dialling fails.
    virtual void Dial();
    // Ends the connection; raises nothing.
    virtual void HangUp() {}

private:
    std::string entry_;
    std::int32_t location_ = 0;
};

// A new dialer: the machine's, or the one a test's factory makes.
std::unique_ptr<Dialer> createDialer();
// Replaces the factory (an empty one restores the machine's dialer).
void setDialerFactory(std::function<std::unique_ptr<Dialer>()> factory);

} // namespace dz::outside
