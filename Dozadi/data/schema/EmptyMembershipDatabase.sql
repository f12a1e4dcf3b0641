-- The empty club membership database ("EmptyMembershipDatabase.mdb"), laid
-- down in the program folder at build time. A new club file is a copy of it.
--
-- Every column keeps the type word the layout uses (Long and Integer 32-bit,
-- Short 16-bit, Double, Date, Bit, Text (n), Text alone for long text), so
-- that fields read back as the right type. Dates are OLE day numbers. Text
-- compares without regard to case. Yes/no columns default to 0, except the
-- two Active columns, which default to -1 (rows are inserted without them).
-- The three counters never give an id twice.

CREATE TABLE Members (
  MembershipNumber Long NOT NULL PRIMARY KEY,
  EBUNumber Text (20) COLLATE NOCASE,
  Title Text (20) COLLATE NOCASE,
  FirstName Text (50) COLLATE NOCASE,
  MiddleInitials Text (20) COLLATE NOCASE,
  LastName Text (50) COLLATE NOCASE,
  FuzzedFirstName Text (50) COLLATE NOCASE,
  FuzzedLastName Text (50) COLLATE NOCASE,
  KnownAs Text (50) COLLATE NOCASE,
  Sex Integer,
  DOB Date,
  email Text (100) COLLATE NOCASE,
  Address Text COLLATE NOCASE,
  HomePhone Text (50) COLLATE NOCASE,
  WorkPhone Text (50) COLLATE NOCASE,
  MobilePhone Text (50) COLLATE NOCASE,
  Notes Text COLLATE NOCASE,
  HouseID Text (100) COLLATE NOCASE,
  PostCode Text (20) COLLATE NOCASE,
  MemberType Text (50) COLLATE NOCASE,
  DateOfJoining Date,
  SubsPaid Date,
  SubsDue Date,
  AmountOwing Double,
  Active Bit DEFAULT -1,
  Handicap Double,
  ParwellSeed Double,
  ParwellSeedDate Date,
  UniquenessFlag Integer,
  Stratum Integer,
  Privacy bit DEFAULT 0,
  bboname Text (16) COLLATE NOCASE
);
-- The name-uniqueness pass and the look-up by name search these.
CREATE INDEX MembersByName ON Members (FirstName, LastName, MiddleInitials);

CREATE TABLE Partnerships (
  LowerPlayer Long NOT NULL,
  HigherPlayer Long NOT NULL,
  HigherFirst Long,
  Handicap Double,
  KnownAs Text (100) COLLATE NOCASE,
  Active Bit DEFAULT -1,
  ParwellSeed Double,
  ParwellSeedDate Date,
  PRIMARY KEY (LowerPlayer, HigherPlayer)
);

CREATE TABLE Competitions (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CompetitionName Text (100) COLLATE NOCASE,
  CompetitionDate Date,
  Individual Bit DEFAULT 0,
  ScoringMethod Long,
  ButlerType Long,
  MasterPointsType Long,
  IncludeInHandicapCalculations Bit DEFAULT 0,
  NumberOfTables Integer,
  NumberOfWinners Short,
  MasterPointsColour Integer,
  IsTeams Bit DEFAULT 0,
  IsSwiss Bit DEFAULT 0,
  IsExternal Bit DEFAULT 0,
  QualiFinal Bit DEFAULT 0,
  NatCode Text (20) COLLATE NOCASE
);
CREATE INDEX CompetitionsByDate ON Competitions (CompetitionDate);

CREATE TABLE Results (
  Competition Long,
  Player Long,
  Partner Long,
  ActualPercentage Double,
  NetPercentage Double
);
-- A player's results are found by either of his two columns.
CREATE INDEX ResultsByCompetition ON Results (Competition);
CREATE INDEX ResultsByPlayer ON Results (Player);
CREATE INDEX ResultsByPartner ON Results (Partner);

CREATE TABLE MasterPoints (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CompetitionID Long,
  MembershipNumber Long,
  NonMemberName Text (100) COLLATE NOCASE,
  MasterPoints Double,
  Status Long,
  DateCredited Date,
  RecordUpdated Long,
  Colour Integer,
  SessionNo Integer,
  TempMPTotal Double,
  MPTotalsString Text COLLATE NOCASE
);
CREATE INDEX MasterPointsByCompetition ON MasterPoints (CompetitionID);
CREATE INDEX MasterPointsByMember ON MasterPoints (MembershipNumber);

CREATE TABLE Settings (
  MasterPointMethod Short,
  LastMPCertificate Long,
  LastMPUploadNo Long,
  MPCertificatePrefix Text (4) COLLATE NOCASE,
  CountyList Text (100) COLLATE NOCASE,
  LastUploadDate Date,
  LastGotEBUNos Date
);

CREATE TABLE ClubNames (
  ClubID INTEGER PRIMARY KEY AUTOINCREMENT,
  ClubName Text (100) COLLATE NOCASE,
  ClubEBUNumber Text (20) COLLATE NOCASE,
  Affiliation Text (10) COLLATE NOCASE
);

CREATE TABLE ClubPolicies (
  MemberType Text (50) COLLATE NOCASE,
  Subs Double,
  SpecificDate Long,
  SubsDueDate Date
);

CREATE TABLE ParwellSettings (
  MaxWeeks Long,
  MaxResults Long,
  SamePartnerWeighting Double,
  RegularPairMultiplier Double,
  RegularPairAdd Double,
  UnknownPlayerHandicap Double,
  Disabled Bit DEFAULT 0
);

CREATE TABLE EBUMembershipList (
  EBUNumber Long PRIMARY KEY,
  FirstName Text (50) COLLATE NOCASE,
  LastName Text (50) COLLATE NOCASE,
  CountyCode Text (4) COLLATE NOCASE,
  Location Text (50) COLLATE NOCASE
);
CREATE INDEX EBUMembersByLastName ON EBUMembershipList (LastName);
