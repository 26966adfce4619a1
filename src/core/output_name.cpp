/*
 * Builds the name in two steps, either of which can fail for want of memory.
 */
#include "core/output_name.h"

namespace stpconv {

bool makeOutputName(std::string_view inputFileName, std::size_t extensionLength, ByteString& outputName) {
  // If only the append fails, `outputName` keeps the bare stem.
  return outputName.assign(inputFileName.substr(0, inputFileName.size() - extensionLength)) &&
         outputName.append(kOutputExtension);
}

}  // namespace stpconv
