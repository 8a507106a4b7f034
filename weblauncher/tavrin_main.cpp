// Tavrin, the stand-in for the outside updater the web launcher control starts: it updates nothing
// and becomes QelClient (the program beside itself, else the one on the path) with the switches it
// was given, unchanged, its standard input left to the client (the password line of "-wstdin").
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string client = "QelClient";
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string beside(self);
        beside = beside.substr(0, beside.rfind('/') + 1) + "QelClient";
        struct stat st {};
        if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(beside.c_str(), X_OK) == 0)
            client = beside;
    }
    std::vector<char*> args;
    args.push_back(client.data());
    for (int k = 1; k < argc; ++k)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    if (client.find('/') != std::string::npos)
        execv(client.c_str(), args.data());
    else
        execvp(client.c_str(), args.data());
    std::fprintf(stderr, "Tavrin: can't start %s: %s\n", client.c_str(), std::strerror(errno));
    return 127;
}
