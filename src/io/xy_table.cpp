#include "io/xy_table.h"

#include <cstdio>
#include <memory>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Functions.h"
#include "io/VX_CardInput.h"

xy_table* read_xy_table(VX_TextFile* input, int id, int count, const char* header) {
  VX_CHECK(count >= 0);
  // Owned until every point is read, so a card stop that unwinds releases it.
  std::unique_ptr<xy_table, void (*)(xy_table*)> owned(
      static_cast<xy_table*>(named_calloc(1, sizeof(xy_table), "xy_table")), free_xy_table);
  xy_table* table = owned.get();
  table->id = id;
  table->count = count;
  table->x = allocate_doubles(static_cast<size_t>(count), "table->x");
  table->y = allocate_doubles(static_cast<size_t>(count), "table->y");
  // The header is the title of the first row, so a row that is missing names it.
  if (count == 0 && header && check_stream) std::fputs(header, check_stream);

  for (int k = 0; k < count; ++k) {
    read_card(input, k == 0 ? header : nullptr, "%lf %lf");
    std::sscanf(CARD_INPUT.line, "%lf %lf", &CARD_INPUT.dval[0], &CARD_INPUT.dval[1]);
    table->x[k] = CARD_INPUT.dval[0];
    table->y[k] = CARD_INPUT.dval[1];
    if (k > 0 && !(table->x[k] >= table->x[k - 1]))
      card_error(input, "the x values must not fall from row to row");
  }
  return owned.release();
}

void free_xy_table(xy_table* table) {
  if (!table) return;
  named_free(table->x, "table->x");
  named_free(table->y, "table->y");
  named_free(table, "xy_table");
}

double xy_table_value(const xy_table* table, int& interval, double x, double* slope) {
  return linear_interpolation(table->count, table->x, table->y, x, interval, slope);
}
