/*
 * Sets the application's title, then builds the console window around a factory for its scoring
 * link.
 */
#include "Padwick/ui/Program.h"

#include "Padwick/core/ComScoringLink.h"
#include "platform/forms/App.h"

namespace padwick::ui {

std::unique_ptr<frmBridgemate> StartPadwick() {
    dz::forms::setAppTitle("Padwick");
    return std::make_unique<frmBridgemate>([] { return CreateBridgeMateLink(); });
}

} // namespace padwick::ui
