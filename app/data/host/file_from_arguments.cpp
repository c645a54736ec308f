/*
 * Leaves the choice of path entirely to the shared `cardFileFromArguments` rule.
 */
#include "data/host/file_from_arguments.h"

#include "channels/card_file_path.h"

std::optional<QString> fileFromArguments(const QStringList& arguments) { return cardFileFromArguments(arguments); }
