/* Preloaded by the test relay (relay.py) into the language servers it runs. clangd indexes a project
   on threads it moves to the idle scheduling class, which run only when a core has nothing else to do:
   on a machine busy with the other tests the index waited for minutes and the tests that need it timed
   out. Here a thread asked into the idle class stays where it is; every other call goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

typedef int (*SetSchedParam)(pthread_t, int, const struct sched_param*);

int pthread_setschedparam(pthread_t thread, int policy, const struct sched_param* param) {
    static SetSchedParam real;
    if (policy == SCHED_IDLE) return 0;
    if (!real) real = (SetSchedParam)dlsym(RTLD_NEXT, "pthread_setschedparam");
    return real ? real(thread, policy, param) : 0;
}
