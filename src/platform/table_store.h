// The indexed table store device. (Filled in by the card store work.)
#pragma once

namespace corvane {

class TableStore {
 public:
  TableStore() = default;
};

}  // namespace corvane
