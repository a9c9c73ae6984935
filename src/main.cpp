#include "src/lib/startup.h"

int main() {
    return quill::startup::runClient();
}
