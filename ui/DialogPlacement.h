// A dialog whose contents change at every showing: Qt sized and placed it
// for what the last showing held, before the show handler loaded this one.
#pragma once

class QWidget;

namespace dvt {

// Call from the show handler once it has loaded this showing's contents:
// hands their sizes up through the layouts, resizes the dialog to them and
// puts its frame centred over its owner, inside the screen's free area.
void FitAndCentre(QWidget* dialog);

}  // namespace dvt
