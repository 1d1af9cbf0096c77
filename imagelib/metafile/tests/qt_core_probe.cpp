// A program that needs Qt Core and nothing else of Qt: gui_free_check.sh
// must refuse it.
#include <QString>

int main() { return QString("probe").size() == 5 ? 0 : 1; }
