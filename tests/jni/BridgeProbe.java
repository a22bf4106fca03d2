package squadrun.probe;

// A stand-in for the host activity: static methods the native bridge looks up and calls.
public class BridgeProbe {
    private static int loads = 0;

    public static void loadAdChaping() { loads++; }

    public static int loads() { return loads; }

    public static void throwsOnCall() { throw new IllegalStateException("probe failure"); }

    public void notStatic() {}
}
