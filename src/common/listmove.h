// Moving the current row of a list one place up or down: the playlist pane's ▲ and ▼, and
// the field list of the CSV export dialog. A row moves whole, with every column's text and
// its check mark, so a ticked field stays ticked where it goes.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace norvik {

// Exchanges two rows of a flat list model (rows counted from 0): every column's text and
// the first column's check mark. Uses the model's own row move when it has one (all roles
// travel then), otherwise exchanges the display text of each column and the check state
// through setData. Rows out of range or equal: nothing happens.
void SwapListItems(QAbstractItemModel& model, int rowA, int rowB);

// Moves the current row of selection's model one place: direction -1 up, +1 down. The moved
// row stays current and selected, so a further press moves the same entry on. Returns true
// when a row moved; false (nothing changed) with no current row, on the first row going up
// or on the last row going down.
bool MoveListItem(QItemSelectionModel& selection, int direction);

}  // namespace norvik
