#pragma once

// The level of a pixel within one refresh (docs/model.md#within-a-refresh). In refresh n the pixel
// goes from c(n - 1) towards the refresh's drive level D along the first-order curve that ends at
// the table's level c(n): at a share u (0..1) of the refresh,
//   l(u) = D + (c(n - 1) - D) * e^u,   e = (c(n) - D) / (c(n - 1) - D).
// e = 0 puts the pixel at D for every u > 0; c(n - 1) = D keeps it there. At u = 1 it is c(n)
// exactly, so nothing at a refresh's end changes.

namespace tftsim {

struct RefreshCurve {
  double start;  // c(n - 1)
  double drive;  // D
  double end;    // c(n)

  /// l(u) for a share u of the refresh: the start at u <= 0, the end at u >= 1.
  double levelAt(double share) const;
};

}  // namespace tftsim
