#pragma once

// What pybind11 leaves to each binding, done once for the whole module when it is made: an object
// made by __new__ without __init__ refuses every use, a call whose arguments fit no binding says
// which keyword is unknown rather than the repr of every argument, and a long computation without
// the interpreter still answers Ctrl-C.

#include <pybind11/pybind11.h>

#include <chrono>

namespace tftsim::python {

namespace py = pybind11;

/// Every class of the module: an object of it that __new__ made and no __init__ filled (C++
/// holds nothing for it) raises TypeError wherever it is used, where pybind11 would read memory
/// that was never written. Pickling still goes through __new__ and __setstate__.
void refuseEmptyObjects(py::module_& module);

/// Every function and method of the module: a call whose arguments fit none of its bindings
/// raises a TypeError that names the unknown keywords and the known ones, or else shows the
/// types it was given, not their repr (a whole picture array).
void explainArgumentErrors(py::module_& module);

/// Called often by a long computation that runs without the interpreter, it takes the
/// interpreter at most every kInterval to run Python's signal handlers, and throws
/// py::error_already_set when one raises (KeyboardInterrupt on Ctrl-C), which stops the
/// computation.
class SignalCheck {
 public:
  static constexpr std::chrono::milliseconds kInterval{50};

  void operator()();

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + kInterval;
};

}  // namespace tftsim::python
