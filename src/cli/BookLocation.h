#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace cli {

// The data file Orvanta opens when started as the README says: data.dat in
// $ORVANTA_DATA, else in $XDG_DATA_HOME/Orvanta, else in ~/.local/share/Orvanta.
QString DefaultBookPath(const QProcessEnvironment& environment);

} // namespace cli
