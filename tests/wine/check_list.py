"""run_checks(CHECKS): the runner of a test script whose checks are functions, each giving
the list of problems it found. Each check prints ok, or FAIL with its problems (the first
40 of a long list, then how many more); a check that raises fails with what it raised and
the others still run. Then one summary line; the result is the script's exit status."""

MOST = 40


def run_checks(checks):
    failed = 0
    for check in checks:
        try:
            problems = check()
        except Exception as e:  # what a check cannot read fails that check alone
            problems = ["%s: %r" % (check.__name__, e)]
        for problem in problems[:MOST]:
            print("FAIL %s: %s" % (check.__name__, problem))
        if len(problems) > MOST:
            print("FAIL %s: ... %d more" % (check.__name__, len(problems) - MOST))
        failed += bool(problems)
        if not problems:
            print("ok   %s" % check.__name__)
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0
