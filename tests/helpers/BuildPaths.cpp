#include "BuildPaths.h"

// Without the plug-ins (the sanitizer build) there is no test host or format to name.
#ifndef QUILLMARSH_TEST_HOST
    #define QUILLMARSH_TEST_HOST ""
    #define QUILLMARSH_VST3_PATH ""
    #define QUILLMARSH_LV2_PATH ""
    #define QUILLMARSH_LV2_HELPER ""
    #define QUILLMARSH_LV2_LIBRARY ""
#endif

namespace quillmarsh::test::build_paths
{
const char* sourceDir() { return QUILLMARSH_SOURCE_DIR; }
const char* binaryDir() { return QUILLMARSH_BINARY_DIR; }
const char* artefactsDir() { return QUILLMARSH_ARTEFACTS_DIR; }
const char* failedCheckShim() { return QUILLMARSH_FAILED_CHECK_SHIM; }
const char* testHost() { return QUILLMARSH_TEST_HOST; }
const char* vst3Bundle() { return QUILLMARSH_VST3_PATH; }
const char* lv2Bundle() { return QUILLMARSH_LV2_PATH; }
const char* lv2Helper() { return QUILLMARSH_LV2_HELPER; }
const char* lv2Library() { return QUILLMARSH_LV2_LIBRARY; }
} // namespace quillmarsh::test::build_paths
