// report_columns.cpp - report list columns sized to the list.
#include "report_columns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ui {

namespace {

int sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

// The widths of `want` capped at one width, none below `least`: the largest
// cap whose total fits `budget`. Empty when even `least` does not fit.
std::vector<int> capped_to_fit(const std::vector<int>& want, const std::vector<int>& least, int budget) {
  const auto total = [&](int cap) {
    int t = 0;
    for (size_t c = 0; c < want.size(); ++c) t += std::max(least[c], std::min(want[c], cap));
    return t;
  };
  if (total(0) > budget) return {};
  int low = 0, high = want.empty() ? 0 : *std::max_element(want.begin(), want.end());
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    if (total(mid) <= budget)
      low = mid;
    else
      high = mid - 1;
  }
  std::vector<int> out(want.size());
  for (size_t c = 0; c < want.size(); ++c) out[c] = std::max(least[c], std::min(want[c], low));
  return out;
}

}  // namespace

void FitReportColumns(QTreeWidget* list) {
  const int count = list->columnCount();
  if (count == 0) return;
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  std::vector<int> width(count), head(count), floor(count);
  // Below its header, a column keeps room for about two characters.
  const int narrowest = 2 * list->fontMetrics().height();
  for (int c = 0; c < count; ++c) {
    list->resizeColumnToContents(c);
    width[c] = header->sectionSize(c);
    head[c] = std::min(width[c], header->sectionSizeHint(c));
    floor[c] = std::min(width[c], narrowest);
  }
  // The room inside the list, less the vertical scroll bar when the rows
  // need one.
  int room = list->maximumViewportSize().width();
  const int rows_height =
      list->topLevelItemCount() * std::max(1, static_cast<QAbstractItemView*>(list)->sizeHintForRow(0));
  if (rows_height + header->sizeHint().height() > list->maximumViewportSize().height())
    room -= list->verticalScrollBar()->sizeHint().width();

  std::vector<int> given = width;
  if (sum(width) > room) {
    const int last = count - 1;
    const std::vector<int> others(width.begin(), width.end() - 1);
    const std::vector<int> others_head(head.begin(), head.end() - 1);
    const std::vector<int> others_floor(floor.begin(), floor.end() - 1);
    std::vector<int> fitted = capped_to_fit(others, others_head, room - width[last]);
    int status = width[last];
    if (fitted.empty() && sum(others_head) + head[last] <= room) {
      fitted = others_head;
      status = room - sum(others_head);
    } else if (fitted.empty()) {
      status = std::min(head[last], std::max(floor[last], room - sum(others_floor)));
      fitted = capped_to_fit(others, others_floor, room - status);
      if (fitted.empty()) fitted = others_floor;
    }
    std::copy(fitted.begin(), fitted.end(), given.begin());
    given[last] = status;
  }
  for (int c = 0; c < count; ++c) {
    header->resizeSection(c, given[c]);
    // A cut text shows whole as the cell's tool tip.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      item->setToolTip(c, given[c] < width[c] ? item->text(c) : QString());
    }
  }
  list->horizontalScrollBar()->setValue(0);
}

}  // namespace ui
