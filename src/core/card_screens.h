// The card commands of the menu: create, edit, look-up, browse.
#pragma once

namespace corvane {

struct Run;

void CreateCard(Run& run);          // " Create ", "Write new record"
void EditCard(Run& run);            // "  Edit  ", "Edit Current Record"
void LookUp(Run& run, int item);    // " Look-up ", item 1-9 chooses the field
void Browse(Run& run);              // " Browse "

}  // namespace corvane
