/* The allocator's figures of a running program, for scripts/measure-layouts.sh: preloaded into the
 * program (LD_PRELOAD), it starts a thread of its own that waits for lines on the pipe named by
 * QEL_MALLOC_ASK and answers each by appending to the file named by QEL_MALLOC_REPORT:
 *
 *   report N begin
 *   mallinfo arena=A hblkhd=M uordblks=U fordblks=F keepcost=K ordblks=O hblks=H
 *   <malloc version="1"> ... </malloc>          (malloc_info: every arena, then the totals)
 *   report N end
 *
 * N is the line read. The thread never allocates (its file and the file's buffer are made before
 * it starts), so it takes no arena of its own and the figures are the program's. It serves only in
 * the program named by QEL_MALLOC_PROGRAM (default QelClient), which passes none of the three
 * variables on to the programs it starts; a program that starts it (taskset, env, a script) passes
 * them on. Without QEL_MALLOC_ASK and QEL_MALLOC_REPORT it does nothing.
 *   cc -O2 -shared -fPIC -o malloc-report.so scripts/malloc-report.c -lpthread
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static FILE* report;
static char reportBuffer[1 << 16];
static char askPath[4096];

static void Answer(const char* line)
{
    const struct mallinfo2 info = mallinfo2();
    fprintf(report, "report %s begin\n", line);
    fprintf(report, "mallinfo arena=%zu hblkhd=%zu uordblks=%zu fordblks=%zu keepcost=%zu ordblks=%zu hblks=%zu\n",
            info.arena, info.hblkhd, info.uordblks, info.fordblks, info.keepcost, info.ordblks, info.hblks);
    malloc_info(0, report);
    fprintf(report, "report %s end\n", line);
    fflush(report);
}

static void* Serve(void* unused)
{
    (void)unused;
    char line[64];
    for (;;) {
        /* Opened again after each writer: the script writes one line a request. */
        const int ask = open(askPath, O_RDONLY);
        if (ask < 0) {
            return NULL;
        }
        size_t used = 0;
        for (;;) {
            char c;
            const ssize_t n = read(ask, &c, 1);
            if (n <= 0) {
                break;
            }
            if (c == '\n') {
                line[used] = '\0';
                Answer(line);
                used = 0;
            } else if (used + 1 < sizeof line) {
                line[used++] = c;
            }
        }
        close(ask);
    }
}

__attribute__((constructor)) static void Start(void)
{
    const char* program = getenv("QEL_MALLOC_PROGRAM");
    if (strcmp(program_invocation_short_name, program != NULL ? program : "QelClient") != 0) {
        return;
    }
    const char* ask = getenv("QEL_MALLOC_ASK");
    const char* out = getenv("QEL_MALLOC_REPORT");
    if (ask == NULL || out == NULL || strlen(ask) >= sizeof askPath) {
        return;
    }
    strcpy(askPath, ask);
    report = fopen(out, "a");
    unsetenv("LD_PRELOAD");
    unsetenv("QEL_MALLOC_ASK");
    unsetenv("QEL_MALLOC_REPORT");
    if (report == NULL) {
        return;
    }
    setvbuf(report, reportBuffer, _IOFBF, sizeof reportBuffer);
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attr, Serve, NULL) == 0) {
        pthread_setname_np(thread, "malloc-report");
    }
    pthread_attr_destroy(&attr);
}
