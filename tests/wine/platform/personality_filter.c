/* personality_filter COMMAND [ARG...]: runs COMMAND under the syscall filter that container
 * runtimes install by default, as far as personality(2) goes: only the personas 0, 8,
 * 0x20000, 0x20008 and 0xffffffff are allowed, any other fails with EPERM. */
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#if defined(__x86_64__)
#define FILTER_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define FILTER_ARCH AUDIT_ARCH_AARCH64
#else
#error "no audit architecture for this machine"
#endif

/* BPF loads 32 bits at a time, so the 64-bit argument is read as two halves; the low one comes
   first on these little-endian machines. */
#define ARG0_LOW offsetof(struct seccomp_data, args[0])
#define ARG0_HIGH (offsetof(struct seccomp_data, args[0]) + 4)
/* Two instructions: a match falls through to the allow, a mismatch skips it. The accumulator must
   already hold the low half. */
#define ALLOW_IF_LOW(value) BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (value), 0, 1), \
                            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)

int main(int argc, char **argv)
{
    /* Jump operands count the instructions to skip. A nonzero high half skips 11, the low-half
       load and five two-instruction checks, and lands on the EPERM return; adding or removing a
       check changes that count by 2. The architecture is tested first because system call numbers
       differ between architectures. */
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FILTER_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_personality, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARG0_HIGH),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 11),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARG0_LOW),
        ALLOW_IF_LOW(0x0),
        ALLOW_IF_LOW(0x8),
        ALLOW_IF_LOW(0x20000),
        ALLOW_IF_LOW(0x20008),
        ALLOW_IF_LOW(0xffffffff),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    struct sock_fprog program = { sizeof code / sizeof code[0], code };

    if (argc < 2) {
        fprintf(stderr, "usage: personality_filter COMMAND [ARG...]\n");
        return 2;
    }
    /* Without no_new_privs an unprivileged process may not install a filter. The filter then stays
       in force across the exec below. */
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        perror("personality_filter: cannot install the filter");
        return 125;
    }
    /* Returns only on failure. */
    execvp(argv[1], argv + 1);
    perror("personality_filter: cannot run the command");
    return 127;
}
