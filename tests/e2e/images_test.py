"""The real velmora in a real window: chase images appear, a letter key makes the picture
stay, ESC ends the program at once with status 0."""

import sys
import time

from harness import Display, Program, count, wait_for


def main():
    with Display() as display:
        program = Program(display)
        try:
            # The intro ends with any key; the images follow.
            time.sleep(1.5)
            display.key("space")
            screen = wait_for(lambda: (lambda s: s if count(s, 12) > 0 and count(s, 8) > 0 else None)(display.screen()), 10)
            assert screen, "no image with colour 12 and colour 8 pixels appeared"
            # A letter key switches the wait on: the picture after the next image stays.
            display.key("a")
            time.sleep(3)
            first = display.screen()
            time.sleep(2.5)
            second = display.screen()
            assert first == second, "the picture changed while the program was waiting"
            assert count(second, 12) > 0, "the waiting picture has no final ring"
            start = time.time()
            display.key("Escape")
            status, _ = program.wait(5)
            elapsed = time.time() - start
            assert status == 0, f"exit status {status}"
            assert elapsed < 0.5, f"ESC took {elapsed:.3f} s to end the program"
            print(f"ESC to exit: {elapsed * 1000:.0f} ms")
        finally:
            program.kill()


if __name__ == "__main__":
    main()
    print("1 passed, 0 failed")
