"""Reads a JUnit file as CI servers do, with junitparser (Debian's python3-junitparser), and
prints what it found, one line per suite, property and test case, for kxr-check's tests."""
import sys

import junitparser

xml = junitparser.JUnitXml.fromfile(sys.argv[1])
suites = [xml] if isinstance(xml, junitparser.TestSuite) else list(xml)
print(f"suites {len(suites)}")
for suite in suites:
    print(f"suite {suite.name} tests={suite.tests} failures={suite.failures} "
          f"errors={suite.errors} skipped={suite.skipped}")
    for prop in suite.properties():
        print(f"property {prop.name}={prop.value}")
    for case in suite:
        results = ",".join(f"{type(r).__name__.lower()}:{r.message}" for r in case.result)
        print(f"case {case.classname} | {case.name} | timed={case.time >= 0} | {results or 'pass'}")
