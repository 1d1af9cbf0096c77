// report_columns.h - column widths of a report list (a QTreeWidget of rows
// whose last column is the status the user reads after a run).
#pragma once

class QTreeWidget;

namespace ui {

// Sizes the columns to their texts and keeps every one inside the list, the
// last (the status) first of all:
// - each column as wide as the larger of its texts and its header when that
//   fits;
// - else the status stays whole and the other columns give way, the widest
//   first, none below its header's text;
// - else the others keep their headers' width and the status takes the
//   rest (not less than its header's text);
// - else the others give way below their headers too.
// A text that is cut shows whole as its cell's tool tip. Call it after the
// rows are filled and again when their texts change.
void FitReportColumns(QTreeWidget* list);

}  // namespace ui
