// What a sheet tells of its rows as it is drawn: rows told final do not change afterwards, the
// counts only grow, and the last is the whole sheet, on one thread and on several. The sheet's
// PNG compresses those rows while the tiles below are drawn, so a row told too early would go
// into the file before its tiles.

#include <gtest/gtest.h>

#include <QImage>
#include <numeric>
#include <vector>

#include "core/engine.h"
#include "figures/contact_sheet.h"
#include "figures/sheet_grid.h"

namespace tftsim {
namespace {

std::vector<int> span(int first, int last) {
  std::vector<int> values(static_cast<std::size_t>(last - first + 1));
  std::iota(values.begin(), values.end(), first);
  return values;
}

PicturePlanes picture() {
  PicturePlanes planes(PlaneSize{40, 20});
  for (int p = 0; p < 3; ++p) {
    for (int x = 0; x < 40; ++x) {
      for (int y = 0; y < 20; ++y)
        planes.column(p, x)[y] = static_cast<Level>((x * 37 + y * 11) * (p + 1));
    }
  }
  return planes;
}

TEST(ContactSheet, RowsToldFinalAreTheSheetsRows) {
  const ContactSheet sheet(
      SheetGrid({speedAxis(span(1, 4)), grayGrayAxis(span(3, 9)), blackGrayAxis(span(2, 4))}), 2,
      {"picture.png", "Source"}, QSize(40, 20));
  Engine& engine = modelEngine();
  const int threads = engine.threads();
  for (const int count : {1, 4}) {
    SCOPED_TRACE(std::to_string(count) + " threads");
    engine.setThreads(count);
    struct Told {
      int rows;
      QImage copy;  // the rows as they were when told
    };
    std::vector<Told> told;
    const QImage drawn = sheet.draw(picture(), {}, [&](const QImage& view, int rows) {
      told.push_back({rows, view.copy(0, 0, view.width(), rows)});
    });
    // 21 rows of tiles: on one thread, told as each is placed. On several, as the drawing
    // thread places its own tiles, which the others may leave it none of.
    if (count == 1) {
      EXPECT_EQ(told.size(), 21u);
    }
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().rows, drawn.height());
    for (std::size_t i = 0; i < told.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(told[i].rows, told[i - 1].rows);
      }
      EXPECT_EQ(told[i].copy, drawn.copy(0, 0, drawn.width(), told[i].rows)) << told[i].rows;
    }
  }
  engine.setThreads(threads);
}

}  // namespace
}  // namespace tftsim
