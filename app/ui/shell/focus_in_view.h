#pragma once

class QWidget;

// A control given the focus by the program, not by Tab, is not scrolled to by its scroll area:
// these bring it whole into the view of the nearest scroll area it is in.
namespace focus_in_view {

// Now, with the layouts brought up to date first (a section just shown has its size).
void show(QWidget* widget);
// On a later turn, when the changes of this one have been laid out, if the control still has the
// focus then.
void showSoon(QWidget* widget);

}  // namespace focus_in_view
