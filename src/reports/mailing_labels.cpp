#include "reports/mailing_labels.h"

namespace corvane {

void PrintLabels(Services&, CardStore&, CardRecord&) {}

}  // namespace corvane
