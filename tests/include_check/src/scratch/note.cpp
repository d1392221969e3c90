// A folder without a rule: every include is reported until the rules name the folder.
#include <vector>  // forbidden
