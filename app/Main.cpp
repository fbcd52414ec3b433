#include "app/LongOptions.h"

int main(int argc, char** argv) {
    if (app::IsLongOption(argc, argv))
        return app::RunLongOption(argc, argv);
    return 0;
}
