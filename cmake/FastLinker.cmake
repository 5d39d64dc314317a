# Links with lld where it is installed: the sanitized test program links in about 2 s rather than
# 7 s with the default linker, and every build links a dozen programs and bundles. GCC's
# link-time optimisation needs its own linker, so that build keeps the default one.
include(CheckLinkerFlag)
option(QUILLMARSH_USE_LLD "Link with lld where it is installed" ON)
if(NOT QUILLMARSH_USE_LLD OR QUILLMARSH_ENABLE_LTO)
    return()
endif()
check_linker_flag(CXX "-fuse-ld=lld" QUILLMARSH_HAS_LLD)
if(QUILLMARSH_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()
