#include "binding_checks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "python_arguments.h"

namespace tftsim::python {
namespace {

// --- objects that __new__ made alone ---

// pybind11 makes the C++ value of an object that holds none when a binding first takes it, by
// calling its type's operator_new and using the memory unwritten. Each class gets one of these in
// its place, which names it: a plain function pointer carries nothing else. The names are plain
// characters, which no static destructor takes away from an interpreter that outlives them.
constexpr std::size_t kMostClasses = 16;
std::array<std::array<char, 64>, kMostClasses> emptyClassNames{};

template <std::size_t N>
void* refuseEmpty(std::size_t) {
  const std::string name = emptyClassNames[N].data();
  throw py::type_error(
      "this " + name +
      " was made by __new__ without __init__ and holds nothing: make one as help(" + name +
      ") says");
}

void* refuseAnyEmpty(std::size_t) {
  throw py::type_error(
      "this object was made by __new__ without __init__ and holds nothing: make one as its "
      "help() says");
}

template <std::size_t... N>
constexpr std::array<void* (*)(std::size_t), kMostClasses> emptyRefusals(
    std::index_sequence<N...>) {
  return {&refuseEmpty<N>...};
}

// The name a user writes: tftsim.Panel, not tftsim._tftsim.Panel.
std::string packageName(const py::module_& module) {
  const std::string name = py::str(module.attr("__name__"));
  return name.substr(0, name.rfind("._"));
}

// --- arguments that fit no binding ---

auto pybindDispatcher = static_cast<PyCFunctionWithKeywords>(nullptr);

const py::detail::function_record* recordOf(PyObject* function) {
  if (!PyCFunction_Check(function)) {
    return nullptr;
  }
  PyObject* self = PyCFunction_GET_SELF(function);
  if (self == nullptr || !PyCapsule_CheckExact(self) ||
      !py::detail::is_function_record_capsule(py::reinterpret_borrow<py::capsule>(self))) {
    return nullptr;
  }
  return py::reinterpret_borrow<py::capsule>(self).get_pointer<py::detail::function_record>();
}

// As the caller wrote it: simulate(), Setting.replace(), tftsim.Setting().
std::string callName(const py::detail::function_record& record) {
  if (!record.is_method || !py::hasattr(record.scope, "__qualname__")) {
    return record.name;
  }
  const std::string scope = py::str(record.scope.attr("__qualname__"));
  if (record.is_constructor) {
    const std::string module = py::str(record.scope.attr("__module__"));
    return module.substr(0, module.rfind("._")) + "." + scope;
  }
  return scope + "." + record.name;
}

// The keywords of every binding of the function, in their order.
std::vector<std::string> keywordsOf(const py::detail::function_record& first) {
  std::vector<std::string> keywords;
  for (const py::detail::function_record* record = &first; record != nullptr;
       record = record->next) {
    for (std::size_t i = record->nargs_pos_only; i < record->args.size(); ++i) {
      const char* name = record->args[i].name;
      if (name == nullptr || *name == '\0' || (record->is_method && i == 0)) {
        continue;
      }
      if (std::find(keywords.begin(), keywords.end(), name) == keywords.end()) {
        keywords.emplace_back(name);
      }
    }
  }
  return keywords;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

// The message for a call that fit no binding, or "" to keep pybind11's.
std::string argumentError(const py::detail::function_record& record, const std::string& message,
                          const py::tuple& arguments, const py::dict& keywords) {
  if (message.rfind(std::string(record.name) + "(): incompatible ", 0) != 0) {
    return "";  // an error of the function itself
  }
  bool anyKeywords = false;
  for (const py::detail::function_record* r = &record; r != nullptr; r = r->next) {
    anyKeywords = anyKeywords || r->has_kwargs;
  }
  const std::vector<std::string> known = keywordsOf(record);
  std::vector<std::string> unknown;
  for (const auto& [key, value] : keywords) {
    const std::string name = py::str(key);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      unknown.push_back("'" + name + "'");
    }
  }
  if (!unknown.empty() && !anyKeywords) {
    return callName(record) + "() got " +
           (unknown.size() > 1 ? "unexpected keyword arguments "
                               : "an unexpected keyword argument ") +
           joined(unknown) +
           (known.empty() ? "; it takes no keywords" : "; its keywords are " + joined(known));
  }
  // pybind11 lists the bindings, then the repr of every argument given: their types say enough.
  std::string text = message.substr(0, message.find("\nInvoked with: "));
  std::vector<std::string> given;
  for (std::size_t i = record.is_constructor ? 1 : 0; i < arguments.size(); ++i) {
    given.push_back(typeName(arguments[i]));
  }
  for (const auto& [key, value] : keywords) {
    given.push_back(std::string(py::str(key)) + "=" + typeName(value));
  }
  return text + "\nInvoked with: " + (given.empty() ? "no arguments" : joined(given));
}

PyObject* explainingDispatcher(PyObject* self, PyObject* arguments, PyObject* keywords) {
  PyObject* result = pybindDispatcher(self, arguments, keywords);
  if (result != nullptr || !PyErr_ExceptionMatches(PyExc_TypeError)) {
    return result;
  }
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  try {
    const auto* record =
        py::reinterpret_borrow<py::capsule>(self).get_pointer<py::detail::function_record>();
    const std::string text = argumentError(
        *record, std::string(py::str(value)), py::reinterpret_borrow<py::tuple>(arguments),
        keywords != nullptr ? py::reinterpret_borrow<py::dict>(keywords) : py::dict());
    if (!text.empty()) {
      Py_XDECREF(type);
      Py_XDECREF(value);
      Py_XDECREF(traceback);
      PyErr_SetString(PyExc_TypeError, text.c_str());
      return nullptr;
    }
  } catch (const py::error_already_set&) {
    // A name that does not encode, say: pybind11's message stands.
  } catch (const std::exception&) {
  }
  PyErr_Restore(type, value, traceback);
  return nullptr;
}

void explainCalls(PyObject* function) {
  const py::detail::function_record* record = recordOf(function);
  if (record == nullptr || record->def == nullptr) {
    return;
  }
  if (pybindDispatcher == nullptr) {
    pybindDispatcher = reinterpret_cast<PyCFunctionWithKeywords>(
        reinterpret_cast<void (*)()>(record->def->ml_meth));
  }
  if (reinterpret_cast<void (*)()>(record->def->ml_meth) ==
      reinterpret_cast<void (*)()>(pybindDispatcher)) {
    record->def->ml_meth =
        reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&explainingDispatcher));
  }
}

}  // namespace

void refuseEmptyObjects(py::module_& module) {
  static constexpr auto refusals = emptyRefusals(std::make_index_sequence<kMostClasses>());
  std::size_t classes = 0;
  for (const auto& [name, value] : py::reinterpret_borrow<py::dict>(module.attr("__dict__"))) {
    if (!PyType_Check(value.ptr())) {
      continue;
    }
    py::detail::type_info* type =
        py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(value.ptr()));
    if (type == nullptr) {
      continue;  // an exception type, say
    }
    const std::string className = packageName(module) + "." + std::string(py::str(name));
    if (classes < kMostClasses && className.size() < emptyClassNames[classes].size()) {
      std::copy(className.begin(), className.end(), emptyClassNames[classes].begin());
      type->operator_new = refusals[classes++];
    } else {
      type->operator_new = &refuseAnyEmpty;
    }
  }
}

void explainArgumentErrors(py::module_& module) {
  for (const auto& [name, value] : py::reinterpret_borrow<py::dict>(module.attr("__dict__"))) {
    explainCalls(value.ptr());
    if (!PyType_Check(value.ptr()) ||
        py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(value.ptr())) == nullptr) {
      continue;
    }
    // The class's own dictionary: __dict__ gives a read-only view of it.
    const auto members =
        py::reinterpret_borrow<py::dict>(reinterpret_cast<PyTypeObject*>(value.ptr())->tp_dict);
    for (const auto& [member, attribute] : members) {
      // Methods are instance methods around the function; properties take any value.
      if (PyInstanceMethod_Check(attribute.ptr())) {
        explainCalls(PyInstanceMethod_GET_FUNCTION(attribute.ptr()));
      } else if (py::isinstance<py::staticmethod>(attribute)) {
        explainCalls(attribute.attr("__func__").ptr());
      }
    }
  }
}

void SignalCheck::operator()() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) {
    return;
  }
  next_ = now + kInterval;
  const py::gil_scoped_acquire held;
  if (PyErr_CheckSignals() != 0) {
    throw py::error_already_set();
  }
}

}  // namespace tftsim::python
