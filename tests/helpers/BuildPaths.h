#pragma once

// Where this build keeps its folders and the programs the tests start. They are compiled into
// BuildPaths.cpp alone: were they on every test file's command line, a clone in another folder
// would compile every test file again instead of taking it from the compiler cache.
namespace quillmarsh::test::build_paths
{
const char* sourceDir();    // the repository
const char* binaryDir();    // this build's folder
const char* artefactsDir(); // the plug-in's built formats, per build type
const char* failedCheckShim(); // the library children preload to fail one check of a path
// Built with the plug-ins only; empty otherwise.
const char* testHost();
const char* vst3Bundle();
const char* lv2Bundle();
const char* lv2Helper();
const char* lv2Library();
} // namespace quillmarsh::test::build_paths
