// One line of text in the room it is given: the stand-in faces are wider than the system's own,
// so a line that would be cut is drawn narrower first. UI thread only.
#pragma once

#include <QFont>
#include <QString>

namespace qel::ui {

// font, or the same face narrower (down to 70 % of its width) so that one line of text fits room
// pixels; the narrowest when even that does not fit.
QFont FitFont(const QFont& font, const QString& text, int room);

}  // namespace qel::ui
