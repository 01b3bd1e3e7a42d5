// zoip-explain: solves one 0-1 program as zoip does and explains the search, with the table of
// iterations and the enumeration tree. Options first, then the run.
#include "explain/explain.hpp"

#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>

#ifndef ZOIP_VERSION
#define ZOIP_VERSION "0"
#endif

int main(int argc, char** argv) {
    using namespace zoip::explain;
    Options options;
    std::string message;
    if (!parse_options(argc, argv, options, message)) {
        std::cerr << message;
        return 2;
    }
    if (options.is_help) {
        std::cout << usage_text();
        return 0;
    }
    if (options.is_version) {
        std::cout << "zoip-explain " ZOIP_VERSION "\n";
        return 0;
    }
    // Each step says when its own allocation fails; this is the net for any other allocation
    // on the way (the recorder's, the table's, the page's), and for a failed system call a
    // library step reports by an exception.
    try {
        return explain_run(options);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "Nao foi possivel concluir: " << error.what() << '\n';
        return 1;
    }
    std::cout << zoip::allocation_message << std::flush;
    return 1;
}
