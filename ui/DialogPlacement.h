// A dialog whose contents change at every showing: Qt sized and placed it
// for what the last showing held, before the show handler loaded this one.
#pragma once

class QWidget;

namespace dvt {

// Resizes the dialog to what it shows now and puts it centred over its
// owner, inside the screen's free area.
void FitAndCentre(QWidget* dialog);

}  // namespace dvt
