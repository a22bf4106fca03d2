// Saves the store in a loop until killed: each batch sets all 31 keys "k0".."k30" to the next value
// of one counter, so any file a crash leaves behind must hold one counter value in every key. After
// each finished save it reports the counter on standard output, so that the test knows which saves
// were promised durable: a kill may not lose any of them.
#include "assets/storage/KeyValueStore.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_writer DIR\n");
        return 2;
    }
    const pid_t parent = getppid();
    eng::KeyValueStore store(argv[1]);
    // As the program does once it holds the folder: one writer at a time here, so what a killed one left
    // is rubbish.
    store.removeLeftoverTemporaries();
    int counter = store.getIntegerForKey("k0", 0);
    std::string keys[31];
    for (int i = 0; i < 31; ++i)
        keys[i] = "k" + std::to_string(i);
    // Tell the test the store is open, so its kills land in the write loop and not in start-up.
    if (write(STDOUT_FILENO, "R", 1) != 1) return 1;
    // Stop by ourselves if the test itself went away.
    while (getppid() == parent) {
        ++counter;
        store.beginBatch();
        for (const std::string& key : keys)
            store.setIntegerForKey(key, counter);
        store.commitBatch();
        if (store.lastWriteFailed()) return 1;
        if (write(STDOUT_FILENO, &counter, sizeof counter) != sizeof counter) return 1;
    }
    return 0;
}
