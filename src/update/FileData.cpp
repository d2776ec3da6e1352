/*
 * Folds the callbacks of several requests for one file into a single function that calls them in
 * request order.
 */
#include "update/FileData.h"

namespace Vela {

void FileData::Chain(DownloadDone next) {
    if (!next) return;
    if (!action) {
        action = std::move(next);
        return;
    }
    action = [first = std::move(action), second = std::move(next)](bool success, const std::string& error) {
        first(success, error);
        second(success, error);
    };
}

}  // namespace Vela
