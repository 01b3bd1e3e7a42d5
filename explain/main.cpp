// zoip-explain: solves one 0-1 program as zoip does and explains the search, with the table of
// iterations and the enumeration tree. Options first, then the run.
#include "explain/explain.hpp"

#include <iostream>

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
    return explain_run(options);
}
