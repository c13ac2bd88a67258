// Names that a limit refused, so that each refusal is logged only once.
#ifndef OMBRITH_PANELS_REFUSAL_LOG_H
#define OMBRITH_PANELS_REFUSAL_LOG_H

#include <set>
#include <string>

// Names refused by a limit, so that each refusal is logged once. The set
// itself is bounded: once it holds `capacity` names, further names are
// neither noted nor logged.
class refusal_log {
public:
  explicit refusal_log(size_t capacity = 1024) : capacity_(capacity) {}
  // True the first time a name is refused (log it then).
  bool first_refusal(const std::string &name);
  void clear() { names_.clear(); }

private:
  size_t capacity_;
  std::set<std::string> names_;
};

#endif
